// Turns a small readable assembly text into a compiled script (ScbWriter),
// one instruction per line. ';' starts a comment.
//
//   .version 1.0                 optional; another number authors a file
//                                the game refuses
//   .debug                       write the debug form
//   .class NAME [size N] [file SOURCE]
//   .member KIND NAME ADDRESS    (debug form) KIND: bool int float void or a number
//   .function NAME [params N] [retval N] [paramsize N] [volatile N] [temp N]
//   .param KIND [NAME]           (debug form)
//   .local KIND NAME ADDRESS     (debug form)
//   .line N                      source line of the following quads
//   LABEL:                       names the next quad (per class)
//
// Operands: G, H, S or T (static, member, volatile, temporary area) and a
// byte offset 0..16383, or #N for a raw 16-bit operand. Targets: a label,
// a function of the class or a quad index. Instructions, by operation:
//   0 empty  1 nop  2 param A  3 begin VOLATILE TEMP  4 endfunction
//   5 call TARGET  6 return  7 retval A  8 getparam A OFFSET
//   9 setparam OFFSET A  10 getreturn A  11 nativeparam A  12 nativecall N
//   13 nativegetreturn A  14 goto TARGET  15 ifnz A TARGET  16 ifz A TARGET
//   17 mov A B  18 movf A B  19 seti A INT  20 setf A FLOAT  21 neg A B
//   22 negf A B  23 ftoi A B  24 itof A B  25 add  26 sub  27 mul  28 div
//   29 fadd  30 fsub  31 fmul  32 fdiv  33 le  34 lt  35 ge  36 gt  37 ne
//   38 eq  39 fle  40 flt  41 fge  42 fgt  43 fne  44 feq (all A B C)
//   raw OPERATION FIRST SECOND   any 9 bytes
#pragma once

#include <string>

#include "ScbWriter.h"

class ScbAssembler {
public:
    // Fills writer from source; false with "line N: problem" in *error.
    static bool Assemble(const std::string& source, ScbWriter& writer, std::string* error);
};
