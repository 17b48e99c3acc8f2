#pragma once
#include <string>

// The name a file-name field's text stands for: the whole text when it names an existing file,
// otherwise its first word (blanks and control characters separate words, double quotes group
// and are dropped, leading blanks and empty quote pairs are skipped). No limit on a word.
std::string FileNameFromText(const std::string& text);

// Only the word part of that rule, for a text that names no file.
std::string FirstWord(const std::string& text);

// How a browsed path is written back: quoted when it holds a blank, so it reads back whole.
std::string TextForChosenPath(const std::string& path);
