// The fuzzers' record-aware mutator: whatever record operation the draw picks, the file it
// leaves is still framed as the player reads it, with the header's counts true, and never
// larger than the fuzzer allows.
#include "fuzz/picture/metafile_mutator.h"
#include "fuzz/picture/metafile_record_types.h"
#include "picture/metafile/record_loop.h"
#include "tests/unit/picture/metafile_builder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace lumadesk {
namespace {

using fuzz::Bytes;
using fuzz::MetafileKind;
using fuzz::RecordOperation;

constexpr std::uint32_t kEmrSaveDc = 33;
constexpr std::uint16_t kMetaSaveDc = 0x001E, kMetaSelectObject = 0x012D;
// CheckFraming takes a file whose first four bytes hold this key for a placeable one, in which 22
// bytes come before the 18-byte WMF header. Any other start is read as a plain WMF.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;

Bytes ToBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// Four records between header and end, one of them with an empty body.
Bytes SmallEmf() {
    // After the 88-byte header come records of 24, 12, 24 and 8 bytes.
    // BrokenFramingIsCutAtTheFirstBrokenRecord finds the third one by adding up these sizes, and
    // the swap case needs four different types, so a change to this list has to be carried into
    // both tests.
    return ToBytes(test::EmfBuilder(40, 40)
                       .solidBrush(1, 0x0000FF)
                       .select(1)
                       .rectangle(2, 2, 30, 30)
                       .record(kEmrSaveDc, {})
                       .bytes());
}

// The WMF twin of SmallEmf: four records of different types, 7, 4, 7 and 3 words long, the last
// one with no body.
Bytes SmallWmf(bool placeable) {
    Bytes wmf = ToBytes(test::WmfBuilder(40, 40, placeable)
                            .solidBrush(0x0000FF)
                            .record(kMetaSelectObject, {0})
                            .rectangle(2, 2, 30, 30)
                            .record(kMetaSaveDc, {})
                            .bytes());
    // The builder leaves the header's largest record at a round guess: the brush and the
    // rectangle take 7 words.
    fuzz::WriteU32(wmf, (placeable ? 22 : 0) + 12, 7);
    return wmf;
}

// What CheckFraming finds. The types are filled in only when there is no fault, so a test that
// reads them from a broken file gets an empty list.
struct Framing {
    std::string fault;                // empty when the file is framed end to end
    std::vector<std::uint32_t> types; // of the records between header and end-of-file
};

// Walks the file with the player's own record loop and checks what the headers claim.
Framing CheckFraming(MetafileKind kind, const Bytes& bytes) {
    const ByteReader file(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    const bool enhanced = kind == MetafileKind::Enhanced;
    const auto size = qsizetype(bytes.size());
    Framing framing;
    // Moves on by the size of each record the loop hands over, so after the loop it marks where
    // the end-of-file record has to start. The EMF walk starts at 0 because the EMF header is
    // itself a record.
    qsizetype at = 0;
    qsizetype headerAt = 0;
    if (enhanced) {
        if (file.u32(0) != 1u) {
            return {"the header record is not first", {}};
        }
        // The readers return an optional, so in a file too short to hold the field the comparison
        // with a number fails and the fault is reported, with no length check before it.
        if (file.u32(48) != quint32(size)) {
            return {"the header's byte count is not the file's size", {}};
        }
    } else {
        headerAt = file.u32(0) == kPlaceableKey ? 22 : 0;
        if (file.u16(headerAt + 2) != 9) {
            return {"the header's length is not 9 words", {}};
        }
        // A WMF counts in 16-bit words and leaves the 22 placeable bytes out. SmallWmf has 9
        // header words and 24 words of records, the end included, so the field holds 33 with or
        // without the placeable part.
        if (file.u32(headerAt + 6) != quint32((size - headerAt) / 2)) {
            return {"the header's word count is not the file's size", {}};
        }
        at = headerAt + 18;
    }
    qsizetype largest = 0;
    const RecordFraming recordFraming = enhanced ? RecordFraming::Enhanced : RecordFraming::Windows;
    ForEachRecord(file, at, recordFraming, [&](quint32 type, const ByteReader& record) {
        framing.types.push_back(type);
        largest = std::max(largest, record.size());
        at += record.size();
        return true;
    });
    const quint32 eofType = enhanced ? 14 : 0;
    // An EMF record starts with its type and then its size in bytes; a WMF record starts with its
    // size in words and then a 16-bit type. A read past the end gives size 0, which the check
    // below turns down along with the missing type.
    const qsizetype eofSize = enhanced ? qsizetype{file.u32(at + 4).value_or(0)}
                                       : qsizetype{file.u32(at).value_or(0)} * 2;
    const auto type = enhanced ? file.u32(at) : std::optional<quint32>(file.u16(at + 4));
    // If the walk stops early at a broken record, the bytes at that place are not an end-of-file
    // record reaching exactly to the file's end, so this one test catches bad sizes, a missing end
    // and trailing bytes.
    if (type != eofType || at + eofSize != size) {
        return {"the records do not end with an end-of-file record at the file's end", {}};
    }
    if (enhanced) {
        // The list cannot be empty here: the file starts with type 1, so had the walk not passed
        // the header, the end-of-file check above would have failed.
        framing.types.erase(framing.types.begin()); // the header record
        // The two added are the header and the end-of-file record, which the EMF count includes:
        // SmallEmf's four records give 6.
        if (file.u32(52) != quint32(framing.types.size() + 2)) {
            return {"the header's record count is not the number of records", {}};
        }
    } else if (file.u32(headerAt + 12) != quint32(std::max(largest, eofSize) / 2)) {
        return {"the header's largest record is not the largest record", {}};
    }
    return framing;
}

// Stand-ins for libFuzzer's byte mutation, each with a known effect on a record's length.
std::size_t Grow(std::uint8_t* data, std::size_t size, std::size_t maxSize) {
    // Seven bytes is neither a whole number of words nor a multiple of 4, so a grown body has to
    // be brought back to a valid record length. At the limit it grows by less or not at all;
    // maxSize must not be below size.
    const std::size_t grown = std::min(size + 7, maxSize);
    std::fill(data + size, data + grown, 0xAB);
    return grown;
}

std::size_t ShrinkToOneByte(std::uint8_t* data, std::size_t, std::size_t) {
    // Written without a look at the size, so the buffer must have room for one byte even when the
    // body is empty. In that case the body grows to one byte instead of shrinking.
    data[0] = 0xFF;
    return 1;
}

std::size_t Invert(std::uint8_t* data, std::size_t size, std::size_t) {
    // Inverting changes every byte and keeps the length, which is why this is the one body
    // mutation whose case can demand different bytes.
    std::transform(data, data + size, data, [](std::uint8_t byte) { return ~byte; });
    return size;
}

struct Sample {
    const char* name;
    MetafileKind kind;
    Bytes bytes;
    // CrossOverSplicesRecordsIntoTheFirstFile compares this many leading bytes with the sample.
    // Past them lie the size and record counts, which have to change once records are added.
    std::size_t headerBeforeCounts; // bytes of the header before the counts the mutator sets
};

std::vector<Sample> Samples() {
    return {{"emf", MetafileKind::Enhanced, SmallEmf(), 48},
            {"placeable wmf", MetafileKind::Windows, SmallWmf(true), 22 + 6},
            {"plain wmf", MetafileKind::Windows, SmallWmf(false), 6}};
}

struct OperationCase {
    RecordOperation operation;
    fuzz::ByteMutator mutateBytes;
    int recordsAdded;
    bool reorders; // the sample's record types all differ, so a swap shows in their order
    // False makes no claim: a field may be set to the value it had, or a record given its own type
    // again, so equal bytes are no failure there.
    bool changesBytes;
};

TEST(MetafileMutator, EveryOperationLeavesTheFileFramedWithinMaxSize) {
    const std::vector<OperationCase> cases = {
        {RecordOperation::MutateBody, Grow, 0, false, false},
        {RecordOperation::MutateBody, ShrinkToOneByte, 0, false, false},
        {RecordOperation::MutateBody, Invert, 0, false, true},
        {RecordOperation::SetField, nullptr, 0, false, false},
        {RecordOperation::Retype, nullptr, 0, false, false},
        {RecordOperation::Duplicate, nullptr, 1, false, true},
        {RecordOperation::Delete, nullptr, -1, false, true},
        {RecordOperation::Swap, nullptr, 0, true, true},
    };
    for (const Sample& sample : Samples()) {
        const std::vector<std::uint32_t> before = CheckFraming(sample.kind, sample.bytes).types;
        ASSERT_EQ(before.size(), 4u) << sample.name;
        for (std::size_t index = 0; index < cases.size(); ++index) {
            const OperationCase& entry = cases[index];
            // Draws pick the record (and the head, for body and field changes) in turn.
            for (unsigned int draw = 0; draw < 40; ++draw) {
                SCOPED_TRACE(std::string(sample.name) + ", case " + std::to_string(index) +
                             ", draw " + std::to_string(draw));
                // Split afresh for each draw, since the operation changes the records in place and
                // the counts below are measured against the untouched sample.
                std::optional<fuzz::MetafileRecords> file =
                    fuzz::SplitRecords(sample.kind, sample.bytes);
                ASSERT_TRUE(file);
                // The spare 64 bytes hold a copy of the longest record, 24 bytes in the EMF and 14
                // in the WMFs, so no operation may refuse for lack of room and the assertion on
                // its result can be strict.
                const std::size_t maxSize = sample.bytes.size() + 64;
                // The draw number is the seed, so a failure named by the trace can be repeated.
                fuzz::RandomEngine random(draw);
                ASSERT_TRUE(fuzz::ApplyRecordOperation(entry.operation, *file, maxSize, random,
                                                       entry.mutateBytes));
                const Bytes joined = fuzz::JoinRecords(*file);
                EXPECT_LE(joined.size(), maxSize);
                EXPECT_EQ(joined.size(), fuzz::JoinedSize(*file));
                const Framing after = CheckFraming(sample.kind, joined);
                EXPECT_EQ(after.fault, "");
                EXPECT_EQ(int(after.types.size()), int(before.size()) + entry.recordsAdded);
                if (entry.reorders) {
                    EXPECT_TRUE(std::is_permutation(after.types.begin(), after.types.end(),
                                                    before.begin()));
                    EXPECT_NE(after.types, before);
                }
                if (entry.changesBytes) {
                    EXPECT_NE(joined, sample.bytes);
                }
            }
        }
    }
}

TEST(MetafileMutator, RetypeTurnsOneRecordIntoAKnownType) {
    for (const Sample& sample : Samples()) {
        const std::vector<std::uint32_t> before = CheckFraming(sample.kind, sample.bytes).types;
        const auto known = fuzz::KnownRecordTypes(sample.kind);
        for (unsigned int draw = 0; draw < 20; ++draw) {
            auto file = fuzz::SplitRecords(sample.kind, sample.bytes);
            fuzz::RandomEngine random(draw);
            // The limit is far above the sample's size, so it cannot be the reason for a refusal.
            ASSERT_TRUE(fuzz::ApplyRecordOperation(RecordOperation::Retype, *file, 1 << 16, random,
                                                   nullptr));
            const std::vector<std::uint32_t> after =
                CheckFraming(sample.kind, fuzz::JoinRecords(*file)).types;
            ASSERT_EQ(after.size(), before.size());
            int changed = 0;
            for (std::size_t i = 0; i < after.size(); ++i) {
                if (after[i] != before[i]) {
                    ++changed;
                    EXPECT_NE(std::find(known.begin(), known.end(), after[i]), known.end());
                }
            }
            // No change at all is allowed too, as the drawn type may be the one the record already
            // had.
            EXPECT_LE(changed, 1) << sample.name << ", draw " << draw;
        }
    }
}

TEST(MetafileMutator, NothingGrowsPastMaxSize) {
    for (const Sample& sample : Samples()) {
        // With the limit at the sample's own size there is no room for another record, so
        // Duplicate has to report that it did nothing.
        const std::size_t maxSize = sample.bytes.size();
        auto file = fuzz::SplitRecords(sample.kind, sample.bytes);
        fuzz::RandomEngine random(1);
        EXPECT_FALSE(
            fuzz::ApplyRecordOperation(RecordOperation::Duplicate, *file, maxSize, random, nullptr))
            << sample.name;
        for (unsigned int draw = 0; draw < 40; ++draw) {
            Bytes buffer = sample.bytes;
            const std::size_t size = fuzz::MutateMetafile(sample.kind, buffer.data(), buffer.size(),
                                                          maxSize, draw, Grow);
            EXPECT_LE(size, maxSize) << sample.name << ", draw " << draw;
        }
    }
}

// Mutations chained on one buffer as the fuzzer does; the byte mutation of the whole file,
// recognised by its buffer, is the one step that may break the framing, so it is undone.
TEST(MetafileMutator, ChainedMutationsStayFramed) {
    for (const Sample& sample : Samples()) {
        const std::size_t maxSize = sample.bytes.size() + 200;
        Bytes buffer = sample.bytes;
        // The buffer has its full length from the start, because the mutator grows the file in
        // place; size says how much of it is the file.
        buffer.resize(maxSize);
        std::size_t size = sample.bytes.size();
        int framedSteps = 0;
        for (unsigned int draw = 0; draw < 300; ++draw) {
            bool wholeFile = false;
            const auto mutateBytes = [&](std::uint8_t* data, std::size_t length,
                                         std::size_t limit) {
                // A record operation hands over some other address than the buffer's start, or
                // does not call this at all, which leaves the flag false for the draw.
                wholeFile = data == buffer.data();
                return draw % 2 ? Grow(data, length, limit) : Invert(data, length, limit);
            };
            const Bytes previous(buffer.begin(), buffer.begin() + std::ptrdiff_t(size));
            const std::size_t mutated =
                fuzz::MutateMetafile(sample.kind, buffer.data(), size, maxSize, draw, mutateBytes);
            ASSERT_LE(mutated, maxSize);
            if (wholeFile) {
                // Only the old file's bytes are put back. Size has not been updated yet, so
                // whatever was written behind them is not part of the next step's input.
                std::copy(previous.begin(), previous.end(), buffer.begin());
                continue;
            }
            size = mutated;
            ++framedSteps;
            const Bytes result(buffer.begin(), buffer.begin() + std::ptrdiff_t(size));
            ASSERT_EQ(CheckFraming(sample.kind, result).fault, "")
                << sample.name << ", draw " << draw;
        }
        // Keeps the test from passing on undone steps alone: of the 300 draws, fewer than 100 may
        // go to the whole-file mutation.
        EXPECT_GT(framedSteps, 200) << sample.name;
    }
}

TEST(MetafileMutator, BytesThatAreNoMetafileGetAByteMutation) {
    for (const MetafileKind kind : {MetafileKind::Enhanced, MetafileKind::Windows}) {
        // Filled with 0x11, the buffer starts with neither an EMF header's type nor a WMF header's
        // length of 9 words. The file is its first 40 bytes, so a result of 39 shows that the
        // callback got that size and that its return value was passed on.
        Bytes buffer(64, 0x11);
        std::uint8_t* seen = nullptr;
        const auto mutateBytes = [&](std::uint8_t* data, std::size_t size, std::size_t) {
            seen = data;
            return size - 1;
        };
        EXPECT_EQ(fuzz::MutateMetafile(kind, buffer.data(), 40, 64, 7, mutateBytes), 39u);
        EXPECT_EQ(seen, buffer.data());
    }
}

// A record whose size does not fit, or a missing end: what came before is kept and the file
// ends there with an end-of-file record.
TEST(MetafileMutator, BrokenFramingIsCutAtTheFirstBrokenRecord) {
    Bytes emf = SmallEmf();
    const std::size_t thirdRecordAt = 88 + 24 + 12;
    // The third record is the rectangle, so the brush and the selection before it are the two
    // records kept.
    fuzz::WriteU32(emf, thirdRecordAt + 4, 18); // not a multiple of 4
    Bytes wmf = SmallWmf(true);
    // The cut leaves 4 of the last record's 6 bytes, so the three records before it are kept.
    wmf.resize(wmf.size() - 6 - 2); // no end-of-file record, and half a word of the last one
    for (const auto& [kind, bytes, kept] : {std::tuple{MetafileKind::Enhanced, emf, 2u},
                                            std::tuple{MetafileKind::Windows, wmf, 3u}}) {
        const auto file = fuzz::SplitRecords(kind, bytes);
        ASSERT_TRUE(file);
        const Framing framing = CheckFraming(kind, fuzz::JoinRecords(*file));
        EXPECT_EQ(framing.fault, "");
        EXPECT_EQ(framing.types.size(), kept);
    }
}

TEST(MetafileMutator, CrossOverSplicesRecordsIntoTheFirstFile) {
    for (const Sample& sample : Samples()) {
        const Bytes second =
            sample.kind == MetafileKind::Enhanced
                ? ToBytes(test::EmfBuilder(10, 10).rectangle(0, 0, 5, 5).bytes())
                : ToBytes(test::WmfBuilder(10, 10, false).rectangle(0, 0, 5, 5).bytes());
        // The second file's only record is a rectangle, 24 bytes in an EMF and 7 words in a WMF,
        // so each successful splice adds exactly this much.
        const std::size_t added = sample.kind == MetafileKind::Enhanced ? 24 : 14;
        int crossed = 0;
        for (unsigned int draw = 0; draw < 40; ++draw) {
            // The second limit leaves no room for the added record. Only a result of 0 passes
            // there, as any other size would have to equal the sample's plus the added bytes.
            for (const std::size_t maxOutSize : {sample.bytes.size() + 100, sample.bytes.size()}) {
                Bytes out(maxOutSize);
                const std::size_t size = fuzz::CrossOverMetafiles(sample.kind, sample.bytes, second,
                                                                  out.data(), maxOutSize, draw);
                if (size == 0) {
                    continue;
                }
                ++crossed;
                out.resize(size);
                EXPECT_EQ(size, sample.bytes.size() + added);
                EXPECT_EQ(CheckFraming(sample.kind, out).fault, "");
                const auto headerEnd = std::ptrdiff_t(sample.headerBeforeCounts);
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + headerEnd, sample.bytes.begin()));
            }
        }
        // Draws that return 0 are skipped above, so without this the test would pass even if no
        // draw ever spliced anything.
        EXPECT_GT(crossed, 0) << sample.name;
    }
}

} // namespace
} // namespace lumadesk
