/*
 * Opens one SANE device, then finds, reads and sets its options by name, with values given as
 * text. Each option method looks the name up again through indexOf instead of keeping an index or
 * descriptor, because setting one option may change the descriptors of others. The handle from the
 * constructor serves all these calls and is closed in the destructor. Refusals are thrown as
 * Failure with the device's name in the text.
 */
#include "sane_device.h"
#include "base/ascii_case.h"

#include "base/failure.h"
#include "tools/lumahost-demo/sane_library.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumadesk::demo {

namespace {

// The whole text must be one finite number: "300dpi" stops at the "d" and is refused, and "inf" or
// "nan", which from_chars accepts, fails isfinite. The decimal sign is a point in every locale.
bool parseDecimal(const std::string& text, double& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

} // namespace

// When this throws, the destructor does not run, so sane_cancel and sane_close get only handles
// that sane_open gave out.
SaneDevice::SaneDevice(std::string name) : m_name(std::move(name)) {
    const SANE_Status status = sane_open(m_name.c_str(), &m_handle);
    if (status != SANE_STATUS_GOOD) {
        m_handle = nullptr;
        throw Failure(Describe("impossibile aprire lo scanner", status));
    }
}

SaneDevice::~SaneDevice() {
    // SANE wants a started scan ended by sane_cancel, even one read to its end, before the handle
    // is closed.
    sane_cancel(m_handle);
    sane_close(m_handle);
}

std::string SaneDevice::Describe(const std::string& what, SANE_Status status) const {
    return what + " " + m_name + ": " + SaneStatusText(status);
}

// Option 0 holds SANE's count of options, so the search starts at 1 and ends at the first index
// without a descriptor. Callers take -1 as "no such option".
int SaneDevice::indexOf(const std::string& option) const {
    for (SANE_Int index = 1;; ++index) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(m_handle, index);
        if (descriptor == nullptr) {
            return -1;
        }
        if (descriptor->name != nullptr && option == descriptor->name) {
            return index;
        }
    }
}

// An option that exists but is inactive in the present mode counts as missing, so that callers can
// skip it where SetOption would throw.
bool SaneDevice::HasOption(const std::string& option) const {
    const int index = indexOf(option);
    return index > 0 && SANE_OPTION_IS_ACTIVE(sane_get_option_descriptor(m_handle, index)->cap);
}

std::string SaneDevice::ListedValueContaining(const std::string& option,
                                              std::initializer_list<const char*> words) const {
    const int index = indexOf(option);
    if (index <= 0) {
        return {};
    }
    const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(m_handle, index);
    if (descriptor->constraint_type != SANE_CONSTRAINT_STRING_LIST) {
        return {};
    }
    // The order of the words comes before the order of the list: for "lineart", "binary" and a
    // list of "Binary", "Lineart" the result is "Lineart". Words must be in lower case, as only
    // the listed value is lowered; it is returned in its own spelling.
    for (const char* word : words) {
        for (const SANE_String_Const* value = descriptor->constraint.string_list; *value; ++value) {
            if (AsciiLowered(*value).find(word) != std::string::npos) {
                return *value;
            }
        }
    }
    return {};
}

int SaneDevice::NumericValue(const std::string& option) const {
    const int index = indexOf(option);
    if (index <= 0) {
        return 0;
    }
    const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(m_handle, index);
    // An option may hold an array of words; only a single word fits into the variable that SANE
    // fills below.
    if ((descriptor->type != SANE_TYPE_INT && descriptor->type != SANE_TYPE_FIXED) ||
        descriptor->size != sizeof(SANE_Word)) {
        return 0;
    }
    SANE_Word value = 0;
    if (sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, &value, nullptr) !=
        SANE_STATUS_GOOD) {
        return 0;
    }
    return descriptor->type == SANE_TYPE_FIXED ? static_cast<int>(std::lround(SANE_UNFIX(value)))
                                               : value;
}

void SaneDevice::SetOption(const std::string& option, const std::string& value) {
    const int index = indexOf(option);
    if (index <= 0) {
        throw Failure("lo scanner " + m_name + " non ha l'opzione " + option);
    }
    const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(m_handle, index);
    if (!SANE_OPTION_IS_ACTIVE(descriptor->cap) || !SANE_OPTION_IS_SETTABLE(descriptor->cap)) {
        throw Failure("l'opzione " + option + " dello scanner " + m_name +
                      " ora non si puo' impostare");
    }
    const std::string refused = "lo scanner " + m_name + " non accetta " + option + "=" + value;
    // Zero is also SANE_FALSE, so "no", "false" and "0" need no assignment below.
    SANE_Word word = 0;
    std::vector<char> text;
    void* argument = &word;
    switch (descriptor->type) {
    case SANE_TYPE_BOOL: {
        const std::string answer = AsciiLowered(value);
        if (answer == "yes" || answer == "true" || answer == "1") {
            word = SANE_TRUE;
        } else if (answer != "no" && answer != "false" && answer != "0") {
            throw Failure(refused);
        }
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        double number = 0;
        // Fixed-point values carry 16 integer bits, integers 32.
        const double limit = descriptor->type == SANE_TYPE_FIXED ? 32767.0 : 2147483647.0;
        // The range is checked before the conversion: SANE_FIX multiplies by 65536, and 32767
        // gives 2147418112, which still fits a 32-bit word, while 32768 would not.
        if (descriptor->size != sizeof(SANE_Word) || !parseDecimal(value, number) ||
            std::abs(number) > limit) {
            throw Failure(refused);
        }
        // An integer option takes decimals rounded: "300.6" sets 301.
        word = descriptor->type == SANE_TYPE_FIXED ? SANE_FIX(number)
                                                   : static_cast<SANE_Word>(std::lround(number));
        break;
    }
    case SANE_TYPE_STRING: {
        std::string chosen = value;
        // A listed value is sent in the device's spelling. Text that matches none goes on
        // unchanged, and the device decides.
        if (descriptor->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            for (const SANE_String_Const* listed = descriptor->constraint.string_list; *listed;
                 ++listed) {
                if (AsciiLowered(*listed) == AsciiLowered(value)) {
                    chosen = *listed;
                }
            }
        }
        // The option's size counts the closing zero: a size of 8 takes 7 characters.
        if (chosen.size() + 1 > static_cast<std::size_t>(descriptor->size)) {
            throw Failure(refused);
        }
        // The buffer has the option's full size, not the text's, because a backend may write the
        // value it really took back into it.
        text.assign(static_cast<std::size_t>(descriptor->size), '\0');
        std::memcpy(text.data(), chosen.data(), chosen.size());
        argument = text.data();
        break;
    }
    case SANE_TYPE_BUTTON:
        argument = nullptr;
        break;
    default:
        throw Failure(refused);
    }
    const SANE_Status status =
        sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, argument, nullptr);
    if (status != SANE_STATUS_GOOD) {
        throw Failure(refused + ": " + SaneStatusText(status));
    }
}

} // namespace lumadesk::demo
