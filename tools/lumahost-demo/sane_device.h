#pragma once

#include <sane/sane.h>

#include <string>

namespace lumadesk::demo {

// One open SANE device for the length of one scan. Closing it (also after a failure) cancels
// whatever it still does and releases it for the next scan and for other programs.
class SaneDevice {
public:
    // Throws lumadesk::Failure naming the device and SANE's status text.
    explicit SaneDevice(std::string name);
    ~SaneDevice();
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;

    SANE_Handle handle() const { return m_handle; }
    const std::string& name() const { return m_name; }

    bool HasOption(const std::string& option) const;
    // Sets an option from its text: a number for numeric options (decimals allowed for
    // fixed-point ones), yes/no for switches, the text itself for string options, whose
    // listed values match in any letter case.
    void SetOption(const std::string& option, const std::string& value);
    // The first of the option's listed values that contains one of the words, in any letter
    // case; empty when none does or the option has no list.
    std::string ListedValueContaining(const std::string& option,
                                      std::initializer_list<const char*> words) const;
    // A numeric option's current value, rounded; 0 when it has none.
    int NumericValue(const std::string& option) const;

    // A failure text naming the device and SANE's status text.
    std::string Describe(const std::string& what, SANE_Status status) const;

private:
    int indexOf(const std::string& option) const;

    std::string m_name;
    SANE_Handle m_handle = nullptr;
};

} // namespace lumadesk::demo
