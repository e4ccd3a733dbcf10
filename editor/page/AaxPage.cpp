// The AAX deliverable carries the older revision of the page.
#include "editor/page/PageData.h"

namespace vorlak {

StoredEditorPage GetStoredEditorPage() noexcept { return page_data::Aax(); }

}  // namespace vorlak
