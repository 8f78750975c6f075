/* The entry points' header stays plain C: this file must compile as C11 with every warning an error. */
#include "dzelsdk.h"

#include <stddef.h>

static DcInitFunc init = dc_Init;
static DcUninitFunc uninit = dc_Uninit;
static DcUpdateAccountIDFunc updateAccountID = dc_UpdateAccountID;
static DcCreateDataHandleFunc createDataHandle = dc_CreateDataHandle;
static DcCloseDataHandleFunc closeDataHandle = dc_CloseDataHandle;
static DcAddKeyValueFunc addKeyValue = dc_AddKeyValue;
static DcSendInfocFunc sendInfoc = dc_SendInfoc;
static DcCheckABTestTagExistFunc checkABTestTagExist = dc_CheckABTestTagExist;

int dzelsdk_header_check(void)
{
    const char16_t text[] = u"text";
    return init != NULL && uninit != NULL && updateAccountID != NULL && createDataHandle != NULL &&
        closeDataHandle != NULL && addKeyValue != NULL && sendInfoc != NULL && checkABTestTagExist != NULL &&
        text[0] == u't';
}
