#pragma once
// Writes one course folder of a course root from its source: the course
// file "cours.qv" and the language course file, the sounds (LOCU\,
// QUESTION\, REPONSE\), the pictures (IMAGE\, image\), the exercises
// (EXERCICE\), the glossary (Glossary\) and the recognition database
// ("ASR32.RES").
#include <filesystem>
#include <vector>

#include "core/course/course_file_writer.h"
#include "platform/speech/asr_database_writer.h"
#include "tools/kit/course_source.h"
#include "tools/kit/raster.h"
#include "tools/kit/speech.h"

namespace kestrova::kit {

// The course file's description; speech (for the word timing and the
// sentence length values) comes from `speech`, or is left out (no timing,
// length values 0) when it is null.
CourseSource course_file_source(const CourseSourceFile& source, SpeechMaker* speech);
// The language course file: the translated texts, no word timing.
CourseSource translation_file_source(const CourseSourceFile& source);

// The words of a course text as the dialogue names a spoken word: pieces
// cut at blanks, digits and punctuation; glossary links number them from 1.
std::vector<std::string> spoken_words(const std::string& text_1252);

// A picture of the course folder: its path in the folder, what it shows and
// its size; BMP or 256-colour PCX, quantised to the display palette.
struct CoursePicture {
    std::string path;
    std::string scene;
    int width = 0, height = 0;
    bool bmp = false;
};
std::vector<CoursePicture> course_pictures(const CourseSourceFile& source);
IndexedPicture draw_course_picture(const CoursePicture& picture);

// The vocabularies of the course's recognition database "ASR32.RES": "DIALOG"
// with every answer part named as the dialogue expects it ("LLLAP": lesson,
// answer and part numbers), then one per exercise answered by voice (RECO
// not 0), named as the exercise loads it ("type2.001"), its phrases named
// by the digits the exercise reads.
std::vector<speech::CourseVocabulary> recognition_vocabularies(const CourseSourceFile& source);

// Refuses (std::runtime_error) a pronunciation rule whose WORD names no
// glossary word (the glossary's words all get a sound) or whose PART names
// no sentence of the course.
void check_pronunciation_rules(const CourseSourceFile& source);
void write_course_folder(const CourseSourceFile& source, const std::filesystem::path& root, SpeechMaker& speech);

}  // namespace kestrova::kit
