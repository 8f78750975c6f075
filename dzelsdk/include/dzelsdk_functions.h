// For hosts written in C++: the eight entry points of dzelsdk.h in one table, each with its exported name and its
// pointer type, so that every host binds them alike.
#ifndef DZELSDK_FUNCTIONS_H
#define DZELSDK_FUNCTIONS_H

#include "dzelsdk.h"

// Each pointer is null while unbound; a host never calls a null one.
struct DcFunctions {
    DcInitFunc init = nullptr;
    DcUninitFunc uninit = nullptr;
    DcUpdateAccountIDFunc updateAccountID = nullptr;
    DcCreateDataHandleFunc createDataHandle = nullptr;
    DcCloseDataHandleFunc closeDataHandle = nullptr;
    DcAddKeyValueFunc addKeyValue = nullptr;
    DcSendInfocFunc sendInfoc = nullptr;
    DcCheckABTestTagExistFunc checkABTestTagExist = nullptr;

    // Sets every pointer to what resolve(name) gives for its exported name (a function address, null when the
    // library lacks it), as QLibrary::resolve answers.
    template <typename Resolve> void bind(Resolve&& resolve)
    {
        bindOne(init, "dc_Init", resolve);
        bindOne(uninit, "dc_Uninit", resolve);
        bindOne(updateAccountID, "dc_UpdateAccountID", resolve);
        bindOne(createDataHandle, "dc_CreateDataHandle", resolve);
        bindOne(closeDataHandle, "dc_CloseDataHandle", resolve);
        bindOne(addKeyValue, "dc_AddKeyValue", resolve);
        bindOne(sendInfoc, "dc_SendInfoc", resolve);
        bindOne(checkABTestTagExist, "dc_CheckABTestTagExist", resolve);
    }

private:
    template <typename Function, typename Resolve>
    static void bindOne(Function& pointer, const char* name, Resolve& resolve)
    {
        pointer = reinterpret_cast<Function>(resolve(name));
    }
};

#endif
