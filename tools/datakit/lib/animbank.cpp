/*
 * Lays out one animation bank as a section of an ELF writer, and separately packs float curves
 * into frame-delta blocks. The bank is built bottom up, because a record can only point at
 * something whose section offset is already known: channel data, attribute values, attribute table
 * and compound record per clip, then names, the two tables and last the bank record. Pointers
 * inside the section are offsets relocated against the section's own symbol, while event words are
 * relocated against undefined symbols shared by name. On the other path, the encoder picks levels
 * per curve and hands them to the block writer, which fixes the byte layout.
 */
#include "tools/datakit/lib/animbank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace datakit {

namespace {

void Put(Bytes* out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out->insert(out->end(), b, b + n);
}

// The type of v sets how many bytes go out, so callers cast to the field's width first; the bytes
// keep the host's order.
template <typename T>
void PutValue(Bytes* out, T v) {
    Put(out, &v, sizeof(v));
}

// Comparing as unsigned puts bytes from 0x80 up after ASCII even where char is signed: 0xC3 sorts
// after 'z' (0x7A) instead of counting as -61.
bool ByteLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

Bytes AnimData(uint16_t type, int16_t id, const Bytes& body) {
    Bytes out;
    PutValue(&out, type);
    PutValue(&out, id);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

int AddAnimBank(ElfWriter* writer, const std::string& symbol, std::vector<AnimClip> clips,
                 const AnimBankOptions& options, std::string* error) {
    // Sorting first brings equal names together, so the duplicate check below need only look at
    // the previous clip. The clips are a by-value copy, so the caller's order is untouched.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const AnimClip& a, const AnimClip& b) { return ByteLess(a.name, b.name); });
    for (size_t i = 0; i < clips.size(); ++i) {
        if (i > 0 && clips[i].name == clips[i - 1].name) {
            *error = "animation bank: two clips named " + clips[i].name;
            return -1;
        }
        // The bare path further down uses childAt[0] as the clip's address, so there must be
        // exactly one child.
        if (clips[i].bare && clips[i].children.size() != 1) {
            *error = "animation bank: a bare clip holds one channel: " + clips[i].name;
            return -1;
        }
        // The count shares a word with the clip length and has 16 bits; 65536 would carry into the
        // length. This is the last check, and the writer has not been touched yet when one fails.
        if (clips[i].children.size() > 0xFFFF) {
            *error = "animation bank: too many channels in " + clips[i].name;
            return -1;
        }
    }
    const int d = writer->AddSection(".data.anim." + symbol);
    const int self = writer->SectionSymbol(d);
    std::vector<int> eventSymbols;
    std::vector<std::string> eventNames;
    // Adds an undefined symbol the first time a name is seen and returns the same index
    // afterwards, so two channels firing "step" share one symbol within the bank.
    auto eventSymbol = [&](const std::string& name) {
        for (size_t i = 0; i < eventNames.size(); ++i)
            if (eventNames[i] == name) return eventSymbols[i];
        eventNames.push_back(name);
        eventSymbols.push_back(writer->AddUndefined("event." + name));
        return eventSymbols.back();
    };

    std::vector<uint32_t> clipAt;
    for (const AnimClip& clip : clips) {
        // Children first, then the attribute table, then the compound record pointing at both.
        std::vector<uint32_t> childAt;
        for (const AnimChannel& child : clip.children) {
            uint32_t at = writer->Append(d, child.data.data(), child.data.size(), 4);
            childAt.push_back(at);
            // Event positions count from the start of the channel, hence the added section offset.
            // The word itself keeps what the channel data held there.
            for (const auto& ev : child.events) writer->AddRelocation(d, at + ev.first, Vexl::Elf::R_MIPS_32, eventSymbol(ev.second));
            for (uint32_t ref : child.references) {
                uint8_t* word = writer->Data(d).data() + at + ref;
                uint32_t value;
                std::memcpy(&value, word, 4);
                // The word holds an offset into the channel and has to become an offset into the
                // section, which the relocation then builds on. A channel at 64 with a reference
                // of 20 ends up storing 84.
                value += at;
                std::memcpy(word, &value, 4);
                writer->AddRelocation(d, at + ref, Vexl::Elf::R_MIPS_32, self);
            }
        }
        // With no compound record, the anim table points straight at the channel, and the clip's
        // id, length and attributes are not stored.
        if (clip.bare) {
            clipAt.push_back(childAt[0]);
            if (options.namesAsSymbols) writer->AddSymbol(clip.name, "AnimName", d, childAt[0], 4);
            continue;
        }
        std::vector<AnimAttribute> attrs = clip.attributes;
        std::stable_sort(attrs.begin(), attrs.end(),
                         [](const AnimAttribute& a, const AnimAttribute& b) { return a.key < b.key; });
        std::vector<uint32_t> valueAt(attrs.size(), 0);
        // Long values go out before the table starts, so that the table's 8-byte entries stay
        // contiguous; valueAt keeps 0 for values that fit in the entry.
        for (size_t i = 0; i < attrs.size(); ++i)
            if (attrs[i].value.size() > 4) valueAt[i] = writer->Append(d, attrs[i].value.data(), attrs[i].value.size(), 4);
        uint32_t table = 0;
        if (clip.withAttributes) {
            table = writer->AppendWord(d, static_cast<uint32_t>(attrs.size()));
            for (size_t i = 0; i < attrs.size(); ++i) {
                // Key in the low half, value length in bytes in the high half: key 3 with a
                // 12-byte value gives 0x000C0003.
                const uint32_t head = attrs[i].key | (static_cast<uint32_t>(attrs[i].value.size()) << 16);
                writer->AppendWord(d, head);
                if (attrs[i].value.size() > 4) {
                    writer->AppendPointer(d, self, valueAt[i]);
                } else {
                    // Starting from zero pads a value shorter than 4 bytes with zero bytes after
                    // it.
                    uint32_t word = 0;
                    std::memcpy(&word, attrs[i].value.data(), attrs[i].value.size());
                    writer->AppendWord(d, word);
                }
            }
        }
        // Type 15 marks the compound record. The id passes through uint16_t so that a negative one
        // does not sign-extend over other bits: -1 gives 0xFFFF000F.
        const uint32_t at = writer->AppendWord(d, 15u | (static_cast<uint32_t>(static_cast<uint16_t>(clip.id)) << 16));
        if (clip.withAttributes)
            writer->AppendPointer(d, self, table);
        else
            writer->AppendWord(d, 0);
        // Three channels over 60 frames give 0x003C0003. The child pointers must follow directly.
        writer->AppendWord(d, static_cast<uint32_t>(clip.children.size()) | (static_cast<uint32_t>(clip.length) << 16));
        for (uint32_t c : childAt) writer->AppendPointer(d, self, c);
        clipAt.push_back(at);
        if (options.namesAsSymbols) writer->AddSymbol(clip.name, "AnimName", d, at, 4);
    }

    std::vector<uint32_t> nameAt;
    // Names are written in sorted clip order with their terminating zero, so nameAt[i] belongs to
    // clipAt[i].
    if (!options.namesAsSymbols)
        for (const AnimClip& clip : clips) nameAt.push_back(writer->Append(d, clip.name.c_str(), clip.name.size() + 1, 1));
    uint32_t animTable = 0, nameTable = 0;
    if (!clips.empty()) {
        // The offset of the first pointer is the address of the whole table, so nothing else may
        // be appended between the entries.
        animTable = writer->AppendPointer(d, self, clipAt[0]);
        for (size_t i = 1; i < clipAt.size(); ++i) writer->AppendPointer(d, self, clipAt[i]);
        if (!options.namesAsSymbols) {
            nameTable = writer->AppendPointer(d, self, nameAt[0]);
            for (size_t i = 1; i < nameAt.size(); ++i) writer->AppendPointer(d, self, nameAt[i]);
        }
    }
    // The record is six words: reserved, clip count, user, anim table, name table and the
    // statistics link. Together they make the 24 bytes given to the symbol below.
    const uint32_t bank = writer->AppendWord(d, options.reserved);
    writer->AppendWord(d, static_cast<uint32_t>(clips.size()));
    writer->AppendWord(d, options.user);
    // An empty bank stores a plain zero here; a relocated zero would turn into the section's
    // address and no longer read as null.
    if (clips.empty())
        writer->AppendWord(d, 0);
    else
        writer->AppendPointer(d, self, animTable);
    if (clips.empty() || options.namesAsSymbols)
        writer->AppendWord(d, 0);
    else
        writer->AppendPointer(d, self, nameTable);
    writer->AppendWord(d, 0);  // statistics link, written at load
    writer->AddSymbol(symbol, "AnimationBank", d, bank, 24);
    return d;
}

Bytes DeltaData(uint32_t bits, const std::vector<std::array<float, 3>>& quant,
                const std::vector<std::vector<uint32_t>>& rows) {
    Bytes out;
    const uint32_t n = static_cast<uint32_t>(quant.size());
    // Four header bytes: the DOF count in 16 bits, the width, and a zero that keeps the floats
    // after it on a multiple of 4.
    PutValue(&out, static_cast<uint16_t>(n));
    PutValue(&out, static_cast<uint8_t>(bits));
    PutValue(&out, static_cast<uint8_t>(0));
    for (const auto& q : quant) Put(&out, q.data(), 12);
    for (const auto& row : rows) {
        if (bits == 4) {
            // Two DOFs share a byte, the even one in the low nibble, and a row starts on a fresh
            // byte: levels 1, 2, 3 become 0x21, 0x03. DOFs missing from a short row stay 0.
            Bytes packed((n + 1) / 2, 0);
            for (uint32_t d = 0; d < n && d < row.size(); ++d)
                packed[d / 2] |= static_cast<uint8_t>((row[d] & 0x0F) << ((d & 1) ? 4 : 0));
            out.insert(out.end(), packed.begin(), packed.end());
        } else if (bits == 8) {
            for (uint32_t d = 0; d < n; ++d) PutValue(&out, static_cast<uint8_t>(d < row.size() ? row[d] : 0));
        } else if (bits == 16) {
            for (uint32_t d = 0; d < n; ++d) PutValue(&out, static_cast<uint16_t>(d < row.size() ? row[d] : 0));
        }
    }
    return out;
}

Bytes EncodeDeltaData(uint32_t bits, const std::vector<std::vector<float>>& frames) {
    const size_t n = frames.empty() ? 0 : frames[0].size();
    const uint32_t top = bits == 4 ? 15u : bits == 8 ? 255u : 65535u;
    std::vector<std::array<float, 3>> quant(n);
    for (size_t d = 0; d < n; ++d) {
        float lo = 0.0f, hi = 0.0f;
        for (size_t f = 1; f < frames.size(); ++f) {
            float delta = frames[f][d] - frames[f - 1][d];
            // The first change replaces the initial zeros, which would otherwise widen the span:
            // changes of 2 and 5 must give 2..5, not 0..5.
            if (f == 1 || delta < lo) lo = delta;
            if (f == 1 || delta > hi) hi = delta;
        }
        // When a DOF changes by the same amount each frame the span is zero; a step of 1 avoids
        // dividing by it below, and level 0 plus the offset already gives the change.
        const float step = hi > lo ? (hi - lo) / static_cast<float>(top) : 1.0f;
        quant[d] = {lo, step, frames.empty() ? 0.0f : frames[0][d]};
    }
    std::vector<std::vector<uint32_t>> rows;
    std::vector<float> decoded(n);
    for (size_t d = 0; d < n; ++d) decoded[d] = quant[d][2];
    for (size_t f = 1; f < frames.size(); ++f) {
        std::vector<uint32_t> row(n);
        for (size_t d = 0; d < n; ++d) {
            // At 4 bits, frames 0, 1, 3 give offset 1 and step 1/15. The first row wants 1 and
            // stores 0, the second wants 2 and stores 15, which decodes to 3.
            const float want = frames[f][d] - decoded[d];
            float q = std::round((want - quant[d][0]) / quant[d][1]);
            // Making up for earlier rounding can ask for slightly more than the span covers, and a
            // negative float must not reach the unsigned cast.
            q = std::min(std::max(q, 0.0f), static_cast<float>(top));
            row[d] = static_cast<uint32_t>(q);
            decoded[d] = (static_cast<float>(row[d]) * quant[d][1] + quant[d][0]) + decoded[d];
        }
        rows.push_back(row);
    }
    return DeltaData(bits, quant, rows);
}

}  // namespace datakit
