#ifndef NUBOKIT_STORE_STORETYPE_H
#define NUBOKIT_STORE_STORETYPE_H

// The names of the object stores that keep file contents. Every transfer request, answer and usage event
// names its store by one of these texts, compared exactly (letter case counts). Two of them are composite:
// they stand only in requests, and no store client handles them.

#include <string>
#include <vector>

class StoreType {
public:
    // Upload request only: the Sx3 store by single or multipart upload, as the server chooses.
    static const std::string BIGSX3_SX3;
    // Upload answer: Sx3 multipart upload.
    static const std::string BIGSX3;
    static const std::string SX3;
    // The jv block store, handled by the v2 transfers only.
    static const std::string JOVIRA;
    static const std::string QI_NIU;
    static const std::string AMAZON_S3;
    // Download request of the v2 readers only: any store the server likes.
    static const std::string All;

    // The stores an upload offers, in the order the writers try them: only S3 in international mode, else
    // the Sx3 store and then Qiniu. `stores` is emptied first. The mode is asked afresh at every call.
    static void getSupportStores(std::vector<std::string>& stores);
    // What a v2 reader asks its download information for: S3 in international mode, else any store.
    static std::string downloadStoreType();
};

#endif
