#ifndef DZELSDK_DZELDEPLOYMENT_H
#define DZELSDK_DZELDEPLOYMENT_H

#include <QString>

namespace dzelsdk {

// The library's own reader of the deployment settings file, deployment.json (docs/deployment.md): the members
// of its "statistics" object and the top-level "caFile". Found through the environment variable
// OSTREL_DEPLOYMENT, else beside the running program; loaded once, on first use. A member that is missing or
// of another type reads as empty. Values are never logged. Every function may be called from any thread.
class DzelDeployment {
public:
    // $OSTREL_DEPLOYMENT when set, else deployment.json beside the running program.
    static QString defaultPath();
    // Replaces the settings by those of the file at `path` (tests). False when the file cannot be read or is
    // not a JSON object; the settings are then all empty.
    static bool loadFrom(const QString& path);

    // Base address of the statistics configuration server.
    static QString server();
    // The application's token at the statistics server.
    static QString token();
    // The server's RSA public key in its PEM armour.
    static QString publicKey();
    // Six lower-case letters that the event store's key is derived with.
    static QString storeKeySuffix();
    // Transfer timeout of the library's requests, and the time a quit gives the uploads still running; 30 when
    // missing or not a whole number from 1 to 86,400.
    static int timeoutSeconds();
    // Where the application finds the library; empty for beside the program.
    static QString library();
    // A CA bundle that TLS peers are checked against instead of the system's; empty for the system's.
    static QString caFile();
};

} // namespace dzelsdk

#endif
