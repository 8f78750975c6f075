#ifndef APP_CORE_PREFERENCE_PREFERENCE_CONST_H
#define APP_CORE_PREFERENCE_PREFERENCE_CONST_H

// The keys of preference.json.
struct PreferenceConst {
    // The scrambled stored session, in the file only where no desktop keyring can be reached.
    static constexpr const char PREFKEY_SESSION[] = "session";
    // The folder last chosen for downloads, as plain text.
    static constexpr const char PREFKEY_LAST_FILE_DLG_DOWNLOAD_ROOT_PATH[] = "last_file_dlg_download_root_path";
    // "1" from a sign-out until a new session has been stored (SignOutMark).
    static constexpr const char PREFKEY_SIGNED_OUT[] = "signed_out";
    // Reserved for the last upload folder; nothing reads or writes it yet.
    static constexpr const char PREFKEY_LAST_FILE_DLG_UPLOAD_ROOT_PATH[] = "last_file_dlg_upload_root_path";
};

#endif
