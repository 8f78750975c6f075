#ifndef NUBOKIT_LOG_TASKLOG_DEFAULTDUMPHANDLERIMPL_H
#define NUBOKIT_LOG_TASKLOG_DEFAULTDUMPHANDLERIMPL_H

// The SDK's request dump: every HTTP transfer becomes a group of task-log lines on the thread that ran it,
// a short summary always and the whole request and response when the transfer failed or dump-all is on.
// Each part passes the dump's exits (secretexit.h) before anything is written: every rule of the secret mask, in the
// dump's own way ('#' for each masked character, secret JSON members removed), and the secret values of the
// request, of its call and of the proxies.
//
// Threads: handleDumpInfo runs on every transfer thread at once; it writes only into the calling thread's
// task-log buffer and takes no lock.

#include "http/reqresdumper.h"

namespace nubokit {

// The member key "password" in its double quotes, as JSON text writes keys.
extern const char* const FILTER_PASSWORD;

} // namespace nubokit

class DefaultDumpHandlerImpl : public ReqResDumper::IDumpHandler {
public:
    // Dump-all starts off.
    DefaultDumpHandlerImpl() = default;

    void handleDumpInfo(const ReqResDumper::DumpInfo& info) override;
    // The head of a body that the record's lines show (REPLY_EXCERPT_BYTES of it, a reply's without the white space
    // around it), and nothing of one they leave out: of every body of a successful transfer while dump-all is
    // off, of a download's reply and of a file upload's request.
    ReqResDumper::KeptBody keepBody(const ReqResDumper::DumpInfo& record, bool reply,
                                    const std::string& body) const override;
};

class DumpHandlerImplInitor {
public:
    // Installs a new DefaultDumpHandlerImpl in place of any handler before it; its dump-all starts off.
    static void init();
};

#endif
