#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumadesk::demo {

// True for the extensions the panel's preview reads, in any letter case, without the dot.
bool IsImageExtension(std::string_view extension);

// An open file descriptor, closed with this object.
class UniqueDescriptor {
public:
    UniqueDescriptor() = default;
    explicit UniqueDescriptor(int descriptor) : m_descriptor(descriptor) {}
    UniqueDescriptor(UniqueDescriptor&& other) noexcept;
    UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept;
    ~UniqueDescriptor();

    int get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

// A served image, opened once; it is read from this descriptor and never opened again by name.
struct OpenedImage {
    UniqueDescriptor descriptor;
    std::uint64_t size = 0; // at the moment it was opened
};

// The served folder: which of its files are images a client may list and fetch. Only regular
// files directly in the folder count: a link is never followed, so it cannot lead a client
// out of the folder, and a FIFO or device is never opened for reading.
class ImageFolder {
public:
    // Throws std::runtime_error naming the folder and the reason when it cannot be opened.
    explicit ImageFolder(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return m_folder; }
    // The folder, open for reading; it stays open as long as this object.
    int descriptor() const { return m_directory.get(); }

    // The served names, newest first (modification time, then name).
    std::vector<std::string> List() const;

    // Opens a served name relative to the folder (no link followed, never blocking) and checks
    // what was opened; nothing for any name List() would not give.
    std::optional<OpenedImage> Open(std::string_view name) const;

private:
    std::filesystem::path m_folder;
    UniqueDescriptor m_directory;
};

} // namespace lumadesk::demo
