#ifndef NUBOKIT_TASK_NUBOTASKTYPE_H
#define NUBOKIT_TASK_NUBOTASKTYPE_H

// The kind of an SDK task decides its thread pool and its name in the task log; the sub kind marks the
// tasks whose end sends a login event.

namespace nubokit {

enum TaskType : int {
    TASK_TYPE_ACCOUNT = 1,
    TASK_TYPE_KWEL = 2,
    TASK_TYPE_UPLOAD = 3,
    TASK_TYPE_DOWNLOAD = 4,
    // Usage events and task-log writing.
    TASK_TYPE_INFOCOLLECT = 5,
    TASK_TYPE_NOTICE = 6,
};

enum TaskSubType : int {
    TASK_SUB_TYPE_NONE = 0,
    // An account/password login.
    TASK_SUB_TYPE_ACCOUNT_LOGIN = 9,
};

// "task_account", "task_kwel", "task_upload", "task_download", "task_infocollect"; "task_unknown" for
// every other value, notices included.
const char* taskTypeToStr(TaskType type);

// Whether the bit worth 1 or the bit worth 8 is set.
inline bool isAccountLogin(TaskSubType sub)
{
    return (static_cast<int>(sub) & 9) != 0;
}

} // namespace nubokit

#endif
