// Feeds arbitrary page bodies to the update page reader.
#include "update/core/update_page.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const lumadesk::PageInfo page = lumadesk::ReadUpdatePage(body, lumadesk::TagInfo{});
    // Every value is a quoted text of at most 254 characters taken from the body.
    for (const auto* value :
         {&page.ProductName, &page.ClientFileName, &page.Version, &page.Author, &page.Email,
          &page.Download, &page.Redirection, &page.RunParameters}) {
        if (value->size() > 254 || value->find('"') != std::string::npos ||
            (!value->empty() && body.find(*value) == std::string_view::npos)) {
            std::abort();
        }
    }
    return 0;
}
