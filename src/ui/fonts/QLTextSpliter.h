// Cuts a text into words at a set of separator characters, keeping the
// separator that ended each word. Separators at the start of the text are
// dropped, and a run of separators keeps only its first character, so
// there are as many separators as words, or one fewer when the text ends
// inside a word. The wide form serves the word wrap, the narrow form the
// input queue's scenario reader.
#pragma once

#include <string>
#include <vector>

template <class C>
class QLTextSpliter {
public:
    using String = std::basic_string<C>;

    QLTextSpliter() = default;
    QLTextSpliter(const String& text, const String& separators) { Split(text, separators); }
    virtual ~QLTextSpliter() = default;

    void Split(const String& text, const String& separators) {
        mvectorWords.clear();
        mvectorSeparators.clear();
        String word;
        for (C c : text) {
            if (separators.find(c) == String::npos) {
                word.push_back(c);
            } else if (!word.empty()) {
                mvectorWords.push_back(word);
                word.clear();
                mvectorSeparators.push_back(String(1, c));
            }
        }
        if (!word.empty()) mvectorWords.push_back(word);
    }

    const std::vector<String>& GetWords() const { return mvectorWords; }
    const std::vector<String>& GetSeparators() const { return mvectorSeparators; }

protected:
    std::vector<String> mvectorWords;
    std::vector<String> mvectorSeparators;  // one-character strings
};
