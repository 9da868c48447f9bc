// The token numbers of the rich-text markup, shared by its lexer and its
// parser. 0 to 3 are the runtime's own; DSWORD and ATTR name the lexer's
// inner rules and UNKNOWN_TAG its skip rule, none of which is ever handed
// to the parser.
#pragma once

class QLTextParserTokenTypes {
public:
    enum {
        EOF_ = 1,
        NULL_TREE_LOOKAHEAD = 3,
        SPACE = 4,
        PARAGRAPH = 5,
        END_PARAGRAPH = 6,
        WORD = 7,
        BREAK = 8,
        TABULATOR = 9,
        BOLD = 10,
        END_BOLD = 11,
        ITALIC = 12,
        END_ITALIC = 13,
        FONT = 14,
        END_FONT = 15,
        DSWORD = 16,
        ATTR = 17,
        UNKNOWN_TAG = 18,
    };
    static constexpr int kNumberOfTokens = 19;
};
