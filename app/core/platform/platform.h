#ifndef APP_CORE_PLATFORM_PLATFORM_H
#define APP_CORE_PLATFORM_PLATFORM_H

#include <QString>

#include <memory>

class QSettings;

// The operating-system services the application asks for, in one place. Only this folder includes system
// headers; the rest of the application asks through these functions. Every function may be called from any
// thread, except setSystemRoot, which tests call before anything else runs, and quitOnTerminationSignals.
class Platform {
public:
    // The folder in which applications keep the user's own data (the XDG data folder, ~/.local/share by
    // default). Asked afresh on every call; nothing is created.
    static QString userDataFolder();

    // Creates `path` and every missing parent with mode 0700; existing folders keep their mode. True when
    // `path` is a folder afterwards.
    static bool makePrivateFolder(const QString& path);

    // The folder under which system files (the machine id) are read: "/" unless a test moved it.
    static QString systemRoot();
    static void setSystemRoot(const QString& root);

    // The serial number that stands in for a hardware one: a keyed hash of the machine id, never the id
    // itself (docs/device-id.md). "" when no machine id can be read.
    static QString deviceSerial();

    // The machine's host name.
    static QString hostName();

    // The operating system's product text, such as "Debian GNU/Linux 12 (bookworm)".
    static QString productName();

    // Every Linux the application runs on counts as new enough: the system gives no version that would
    // compare with the one asked for.
    static bool isOperatingSystemAtLeastVersion(int major, int minor, int patch);

    // SIGTERM and SIGINT end the application's event loop as QCoreApplication::quit does, so that the program
    // shuts down in its usual order when a session manager, a test or Ctrl-C stops it. Call once, on the
    // application's thread, after the application object exists.
    static void quitOnTerminationSignals();

    // Ends process `pid` at once (SIGKILL) when it is a descendant of this process, two to four generations
    // down (never a child of this process itself), whose name as the kernel keeps it (at most 15 bytes) is
    // `name`. False when it is none such, or is gone already.
    static bool endGrandchildProcess(qint64 pid, const QByteArray& name);

    // The user's settings store of the application (an INI file in the XDG config folder), fresh for each
    // call; the caller owns it.
    static std::unique_ptr<QSettings> userDefaults();
};

#endif
