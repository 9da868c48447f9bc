// One machine instruction: an operation and two 32-bit slots. The first
// slot holds a target (quad or native index) or the 16-bit operands A
// (low half) and B (high half); the second a value or the operand C.
#pragma once

#include <cstdint>

enum class VMoperation : uint8_t {
    Empty = 0,
    Nop,
    Param,
    BeginFunction,
    EndFunction,
    Call,
    Return,
    ReturnVal,
    GetParam,
    SetParam,
    GetReturn,
    NativeParam,
    NativeCall,
    NativeGetReturn,
    Goto,
    IfNotZeroGoto,
    IfZeroGoto,
    Affect0Integer,
    Affect0Float,
    Affect0ConstantInteger,
    Affect0ConstantFloat,
    Affect1MinusInteger,
    Affect1MinusFloat,
    Affect1CastToInteger,
    Affect1CastToFloat,
    Affect2IntegerAdd,
    Affect2IntegerSub,
    Affect2IntegerMult,
    Affect2IntegerDiv,
    Affect2FloatAdd,
    Affect2FloatSub,
    Affect2FloatMult,
    Affect2FloatDiv,
    Affect2IntegerInfEq,
    Affect2IntegerInf,
    Affect2IntegerSupEq,
    Affect2IntegerSup,
    Affect2IntegerNEq,
    Affect2IntegerEq,
    Affect2FloatInfEq,
    Affect2FloatInf,
    Affect2FloatSupEq,
    Affect2FloatSup,
    Affect2FloatNEq,
    Affect2FloatEq,
};

struct VMQuad {
    static constexpr int kOperationCount = 45;
    static constexpr int kDiskSize = 9;

    uint8_t mubOperation = 0;
    uint32_t mulFirst = 0;
    uint32_t mulSecond = 0;

    uint16_t A() const { return static_cast<uint16_t>(mulFirst & 0xFFFFu); }
    uint16_t B() const { return static_cast<uint16_t>(mulFirst >> 16); }
    uint16_t C() const { return static_cast<uint16_t>(mulSecond & 0xFFFFu); }
    int32_t Target() const { return static_cast<int32_t>(mulFirst); }
    int32_t Value() const { return static_cast<int32_t>(mulSecond); }

    // The 9 bytes as stored: operation, then each slot little-endian.
    void FromDisk(const uint8_t (&bytes)[kDiskSize]) {
        mubOperation = bytes[0];
        mulFirst = Word(bytes + 1);
        mulSecond = Word(bytes + 5);
    }

private:
    static uint32_t Word(const uint8_t* p) {
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
};
