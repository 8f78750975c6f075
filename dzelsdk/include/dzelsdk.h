/*
 * The entry points of libdzelsdk, the usage-statistics library. A host loads the library at run time and binds
 * the eight functions by name through the pointer types below; nothing links against it.
 *
 * Texts are zero-terminated UTF-16 strings; a null text reads as empty. A data handle is created by
 * dc_CreateDataHandle and belongs to its caller, who closes it with dc_CloseDataHandle; the library never keeps
 * a caller's handle beyond a call, it copies what it needs. Data handles have no lock: one thread at a time.
 *
 * A host needs a QCoreApplication (or QApplication) before dc_Init: the library's thread, timers and requests
 * run on Qt's event machinery. Without one dc_Init refuses with a warning, and statistics stay off.
 *
 * Calling order: dc_Init once, then any of the others, then dc_Uninit once at the end. dc_Init must return
 * before other threads use the library. dc_Uninit blocks its caller until the library's thread has ended: the
 * uploads still running get the deployment's transfer timeout (statistics.timeoutSeconds) from then on, in all;
 * those that have not ended by then are aborted and their events stored, so dc_Uninit returns within about that
 * timeout plus the write of the event store. A call on another thread that overlaps dc_Uninit either finishes
 * before the session ends or does nothing; after dc_Uninit the functions that reach the session do nothing.
 */
#ifndef DZELSDK_H
#define DZELSDK_H

#include <stdbool.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(DZELSDK_BUILDING_LIBRARY)
#define DZELSDK_EXPORT __attribute__((visibility("default")))
#else
#define DZELSDK_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A JSON value of the caller's: null when created, an object once a key is added. */
typedef struct DcDataHandle DcDataHandle;

/* Starts the statistics session: the application's token, version and channel, the group and device ids, the
 * account id, a handle whose object members are laid over the common header (or null; only read during the
 * call), and the debug switch (debug send URLs). */
typedef void (*DcInitFunc)(const char16_t* appToken, const char16_t* appVersion, const char16_t* channel,
                           const char16_t* gid, const char16_t* did, const char16_t* accountId,
                           DcDataHandle* customHeader, bool debug);
/* Ends the session, storing what was not sent, and waits for the library's thread (bounded, see above). */
typedef void (*DcUninitFunc)(void);
/* Events made afterwards carry this account id. Any thread. */
typedef void (*DcUpdateAccountIDFunc)(const char16_t* accountId);
/* A new handle holding JSON null; null only when memory runs out. */
typedef DcDataHandle* (*DcCreateDataHandleFunc)(void);
/* Frees a handle; null is ignored. */
typedef void (*DcCloseDataHandleFunc)(DcDataHandle* handle);
/* Sets the string member `key` to `value`. False only for a null handle. */
typedef bool (*DcAddKeyValueFunc)(DcDataHandle* handle, const char16_t* key, const char16_t* value);
/* Posts one event: type "general" (the handle's members are its data; null for none) or "count" (the handle is
 * not read; `count` is its count). Other types are ignored. Any thread. */
typedef void (*DcSendInfocFunc)(const char16_t* type, const char16_t* name, DcDataHandle* handle, int64_t count);
/* True when the server's parameters have arrived and name `tag` as the A/B test. Any thread. */
typedef bool (*DcCheckABTestTagExistFunc)(const char16_t* tag);

DZELSDK_EXPORT void dc_Init(const char16_t* appToken, const char16_t* appVersion, const char16_t* channel,
                            const char16_t* gid, const char16_t* did, const char16_t* accountId,
                            DcDataHandle* customHeader, bool debug);
DZELSDK_EXPORT void dc_Uninit(void);
DZELSDK_EXPORT void dc_UpdateAccountID(const char16_t* accountId);
DZELSDK_EXPORT DcDataHandle* dc_CreateDataHandle(void);
DZELSDK_EXPORT void dc_CloseDataHandle(DcDataHandle* handle);
DZELSDK_EXPORT bool dc_AddKeyValue(DcDataHandle* handle, const char16_t* key, const char16_t* value);
DZELSDK_EXPORT void dc_SendInfoc(const char16_t* type, const char16_t* name, DcDataHandle* handle, int64_t count);
DZELSDK_EXPORT bool dc_CheckABTestTagExist(const char16_t* tag);

#ifdef __cplusplus
}
#endif

#endif
