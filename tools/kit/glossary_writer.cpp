/*
 * Packs a word list into parallel binary tables whose records point into a shared text pool, a
 * joined sound file and a joined grammar file. The word's index ties them together, so the list
 * must be sorted first, links built against that order, and the same unchanged list passed to all
 * three writers. The word table computes its sound and grammar offsets in advance, from sizes
 * alone; the other two writers must append in exactly that order for the offsets to hold.
 */
#include "tools/kit/glossary_writer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/speech/asr_database_writer.h"
#include "tools/kit/byte_writer.h"

namespace kestrova::kit {
namespace {

// Folds ASCII letters only. An accented letter of code page 1252 keeps its byte value, so it sorts
// after Z and gets its own entry in the letter index.
int fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool less_ignoring_case(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const int fx = fold(static_cast<unsigned char>(x)), fy = fold(static_cast<unsigned char>(y));
        return fx != fy ? fx < fy : x < y;
    });
}

struct Range {
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Sound timing of a word: where its speech starts, as a fraction of its
// sound (0-65535), and the time of one character in thousandths of it.
void timing(const GlossaryWord& w, uint16_t& start, uint8_t& per_char) {
    const size_t total = w.sound.samples.size();
    const SpeechSpan span = find_speech(w.sound);
    if (total == 0 || span.end == span.begin || w.word.empty()) {
        start = 0;
        per_char = 0;
        return;
    }
    // With 11025 samples, speech from 2205 to 8820 and a five-letter word, the start is 2205 *
    // 65535 / 11025 = 13107 and the time per character 6615 * 1000 / 11025 / 5 = 120. The products
    // are taken in 64 bits because a start beyond sample 65537 would overflow 32.
    start = static_cast<uint16_t>(uint64_t{span.begin} * 65535 / total);
    const uint64_t thousandths = uint64_t{span.end - span.begin} * 1000 / total / w.word.size();
    // The field is one byte; a short word that fills its sound, such as one letter at 1000
    // thousandths, is held at 255.
    per_char = static_cast<uint8_t>(std::min<uint64_t>(thousandths, 255));
}

}  // namespace

void sort_glossary(std::vector<GlossaryWord>& words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const GlossaryWord& a, const GlossaryWord& b) { return less_ignoring_case(a.word, b.word); });
}

GlossaryFiles write_glossary(const std::vector<GlossaryWord>& words, std::vector<GlossaryLink> links) {
    // Indexes are stored in 16 bits, and this limit also keeps them below 0xFFFF, the default of a
    // link's form.
    if (words.size() > 0xFFFE) throw std::runtime_error("too many glossary words");
    ByteWriter txt, mot, sup, idx, wrd;
    auto add_text = [&](const std::string& t) {
        Range r{static_cast<uint32_t>(txt.size()), static_cast<uint32_t>(t.size())};
        if (t.size() > 0xFFFF) throw std::runtime_error("glossary text too long");
        txt.text(t);
        return r;
    };
    // Offsets into the whole file: the samples follow its header.
    uint32_t sound_at = kWaveHeaderBytes, context_at = 0;
    int last_letter = -1;
    for (size_t i = 0; i < words.size(); ++i) {
        const GlossaryWord& w = words[i];
        const Range word = add_text(w.word);
        std::string joined;
        const std::vector<std::string> forms = w.forms.empty() ? std::vector<std::string>{w.word} : w.forms;
        for (size_t f = 0; f < forms.size(); ++f) {
            // A zero byte separates the forms but does not end the last: "go" and "went" make 7
            // bytes.
            if (f) joined.push_back('\0');
            joined += forms[f];
        }
        const Range form = add_text(joined);
        const Range note = add_text(w.note);
        uint16_t start = 0;
        uint8_t per_char = 0;
        timing(w, start, per_char);
        const uint32_t sound_bytes = static_cast<uint32_t>(w.sound.samples.size() * 2);
        mot.u32(word.offset);
        mot.u16(word.length);
        mot.u16(0);
        mot.u32(sound_at);
        // The end is exclusive and equals the next word's start: 1000 samples in the first word
        // give 44 to 2044.
        mot.u32(sound_at + sound_bytes);
        mot.u16(start);
        mot.u8(per_char);
        mot.u8(0);
        // Built here for its size alone; write_glossary_context makes the same block again for its
        // bytes.
        const size_t block = speech::word_grammar_block(w.word).size();
        if (block > 0xFFFF) throw std::runtime_error("glossary word too long");
        mot.u32(context_at);
        mot.u16(static_cast<uint32_t>(block));
        mot.u16(0);
        sound_at += sound_bytes;
        context_at += static_cast<uint32_t>(block);

        sup.u32(note.offset);
        sup.u16(note.length);
        sup.u16(0);
        sup.u32(form.offset);
        sup.u16(form.length);
        sup.u16(0);
        sup.u16(static_cast<uint32_t>(i));
        sup.u16(0);

        const int letter = w.word.empty() ? 0 : fold(static_cast<unsigned char>(w.word[0]));
        // Relies on the sorted order: an entry is written where the letter changes, so unsorted
        // words would give one letter several entries.
        if (letter != last_letter) {
            idx.u16(static_cast<uint32_t>(letter));
            idx.u16(static_cast<uint32_t>(i));
            last_letter = letter;
        }
    }
    std::stable_sort(links.begin(), links.end(),
                     [](const GlossaryLink& a, const GlossaryLink& b) { return a.place_code < b.place_code; });
    for (const GlossaryLink& l : links) {
        if (l.place_code < 256 || l.word >= words.size())
            throw std::runtime_error("a glossary link with a place code below 256 or an unknown word");
        wrd.u32(l.place_code);
        wrd.u16(l.word);
        wrd.u16(l.form);
    }
    // The order must follow the members of GlossaryFiles; all five have the same type, so the
    // compiler would not notice a swap.
    return {std::move(txt.bytes()), std::move(wrd.bytes()), std::move(mot.bytes()), std::move(sup.bytes()),
            std::move(idx.bytes())};
}

std::vector<uint8_t> write_glossary_sounds(const std::vector<GlossaryWord>& words) {
    Sound all;
    all.rate = words.empty() ? 11025 : words.front().sound.rate;
    for (const auto& w : words) {
        // The joined file has one header and so one rate for all its words.
        if (w.sound.rate != all.rate) throw std::runtime_error("glossary sounds of different rates");
        all.samples.insert(all.samples.end(), w.sound.samples.begin(), w.sound.samples.end());
    }
    return write_wave(all);
}

std::vector<uint8_t> write_glossary_context(const std::vector<GlossaryWord>& words) {
    std::vector<uint8_t> out;
    for (const auto& w : words) {
        const std::string block = speech::word_grammar_block(w.word);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace kestrova::kit
