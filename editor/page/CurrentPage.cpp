// The deliverables with the current page layout link this revision.
#include "editor/page/PageData.h"

namespace vorlak {

StoredEditorPage GetStoredEditorPage() noexcept { return page_data::Current(); }

}  // namespace vorlak
