#ifndef APP_MAIN_SHUTDOWN_H
#define APP_MAIN_SHUTDOWN_H

// The program's services end here, in one order, once the event loop has returned and the windows are gone:
// 1. nothing new starts: the core server refuses new work (sign-ins are no longer adopted or stored,
//    downloads are refused);
// 2. what can be cancelled is cancelled: the page downloads, the user-information refresh (the windows, gone
//    already, have cancelled their picture loads);
// 3. the work on its way may end, all of it within `waitMs`: Qt's global thread pool (login tasks, the pop-up's
//    auto-login request), the picture pool, the core server's own work (the user manager's stored-session
//    queue, server sign-outs, a user-information fetch), and the SDK's pools (the page downloads, whose
//    download-information request a cancel does not cut short, and the task log);
// 4. the SDK closes (and libcurl's global state with it), unless work still runs: libcurl must not be cleaned
//    up under a transfer, and a sign-in must not end after the SDK has closed. Work still running then ends
//    with the process; the page downloads among it end now, so that the names claimed for them go;
// 5. the statistics library ends, within its own bound.
// A pool of work that joins the program joins step 3, and what it can cancel step 2.
//
// True when the SDK was closed. False when work still ran after the bound: the caller must then end the process
// without running static destructors (std::quick_exit), which would close the SDK under that work and wait for
// it without a limit. GUI thread, once.
bool shutDownServices(int waitMs);

// The program's bound for step 3: quit ends within a few seconds (and the statistics library's own bound).
const int SHUTDOWN_WAIT_MS = 4000;

#endif
