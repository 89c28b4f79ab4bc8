#include "update/core/curl_on_demand.h"

// The library's own declarations, without the type-checking macros that would rename these.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <future>
#include <mutex>

namespace lumadesk {
namespace {

std::shared_future<void*> g_library;
std::once_flag g_started;
// libcurl's own start (OpenSSL's included), done on the loading thread as well.
CURLcode g_defaultInit = CURLE_FAILED_INIT;

void* Library() {
    StartLoadingCurl();
    return g_library.get();
}

// The library's function name, or nullptr when libcurl could not be loaded.
template <typename Function> Function* Entry(const char* name) {
    void* library = Library();
    return library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}

} // namespace

void StartLoadingCurl() {
    std::call_once(g_started, [] {
        g_library =
            std::async(std::launch::async, [] {
                void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
                using Init = CURLcode(long);
                if (auto* init = library
                                     ? reinterpret_cast<Init*>(dlsym(library, "curl_global_init"))
                                     : nullptr) {
                    // Nothing else calls libcurl before the load has finished.
                    g_defaultInit = init(CURL_GLOBAL_DEFAULT);
                }
                return library;
            }).share();
    });
}

} // namespace lumadesk

using lumadesk::Entry;

// libcurl's own signatures; a missing library makes every call fail as libcurl would when it
// cannot start.
extern "C" {

CURLcode curl_global_init(long flags) {
    if (flags == CURL_GLOBAL_DEFAULT && lumadesk::Library()) {
        return lumadesk::g_defaultInit;
    }
    auto* function = Entry<CURLcode(long)>("curl_global_init");
    return function ? function(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    auto* function = Entry<CURL*()>("curl_easy_init");
    return function ? function() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    if (auto* function = Entry<void(CURL*)>("curl_easy_cleanup")) {
        function(handle);
    }
}

CURLcode curl_easy_perform(CURL* handle) {
    auto* function = Entry<CURLcode(CURL*)>("curl_easy_perform");
    return function ? function(handle) : CURLE_FAILED_INIT;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    auto* function = Entry<curl_slist*(curl_slist*, const char*)>("curl_slist_append");
    return function ? function(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (auto* function = Entry<void(curl_slist*)>("curl_slist_free_all")) {
        function(list);
    }
}

// The option's number says the type of its one argument.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    auto* setopt = Entry<CURLcode(CURL*, CURLoption, ...)>("curl_easy_setopt");
    if (!setopt) {
        return CURLE_FAILED_INIT;
    }
    std::va_list arguments;
    va_start(arguments, option);
    CURLcode result = CURLE_BAD_FUNCTION_ARGUMENT;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = setopt(handle, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = setopt(handle, option, va_arg(arguments, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using AnyFunction = void (*)();
        result = setopt(handle, option, va_arg(arguments, AnyFunction));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = setopt(handle, option, va_arg(arguments, curl_off_t));
    } else {
        result = setopt(handle, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

} // extern "C"
