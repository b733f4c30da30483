// The request kinds whose endpoints this client does not call yet: each
// answers with a failure that names it, so a view that queues one early
// learns it at once instead of waiting for an answer that never comes.
#include "run.hpp"

namespace sevo_app::net {

#define SEVO_NOT_BUILT_KINDS(X) \
    X(FetchPicture) \
    X(UploadToDrive) \
    X(DownloadItem)

#define SEVO_NOT_BUILT_ARM(K)                                                                     \
    Outcome run(const Exchange&, Request::K&) {                                                      \
        return Outcome::failed("request kind " #K " is not built yet");                          \
    }
SEVO_NOT_BUILT_KINDS(SEVO_NOT_BUILT_ARM)
#undef SEVO_NOT_BUILT_ARM

} // namespace sevo_app::net
