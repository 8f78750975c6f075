#ifndef NUBOKIT_STORE_DIGESTKIND_H
#define NUBOKIT_STORE_DIGESTKIND_H

namespace nubokit {

// The digest that a download takes of its bytes for its check.
enum class DigestKind { Sha1, Md5 };

} // namespace nubokit

#endif
