/*
    VEK: VST 2 plug-in interface, part 1 of 2 (effect record, opcodes, basic types).

    Written for VEK from the binary interface facts; declares only what JUCE's
    VST 2 wrapper and VEK's test host use.

    SPDX-License-Identifier: GPL-3.0-or-later

    This program is free software: you can redistribute it and/or modify it under
    the terms of the GNU General Public License as published by the Free Software
    Foundation, either version 3 of the License, or (at your option) any later
    version. It is distributed WITHOUT ANY WARRANTY; see <https://www.gnu.org/licenses/>.
*/

#pragma once

// JUCE includes this file inside a namespace, so it includes no system header itself.

// Used unqualified by JUCE's wrapper, so it has to be a macro rather than a constant.
#define kVstVersion 2400

// The platform's default C calling convention on Linux; MSVC builds need __cdecl.
#if defined (_MSC_VER)
 #define VSTCALLBACK __cdecl
#else
 #define VSTCALLBACK
#endif

//==============================================================================
typedef int VstInt32;

// long long on 64-bit platforms, the type JUCE's wrapper uses for its callbacks too.
#if defined (__LP64__) || defined (_WIN64)
 typedef long long VstIntPtr;
#else
 typedef int VstIntPtr;
#endif

static_assert (sizeof (VstInt32) == 4, "VstInt32 must be 32 bits");
static_assert (sizeof (VstIntPtr) == sizeof (void*), "VstIntPtr must be pointer-sized");

struct AEffect;

typedef VstIntPtr (VSTCALLBACK* audioMasterCallback) (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                      VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (VSTCALLBACK* AEffectDispatcherProc) (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                        VstIntPtr value, void* ptr, float opt);
typedef void (VSTCALLBACK* AEffectProcessProc) (AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectProcessDoubleProc) (AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectSetParameterProc) (AEffect* effect, VstInt32 index, float parameter);
typedef float (VSTCALLBACK* AEffectGetParameterProc) (AEffect* effect, VstInt32 index);

//==============================================================================
/** The record a plug-in hands to its host; the host calls the plug-in through it. */
struct AEffect
{
    VstInt32 magic;                                  // 'VstP'
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;                      // deprecated accumulating process
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr resvd1;                                // reserved for the host
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;                                    // the plug-in's own object
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

enum : VstInt32
{
    kEffectMagic = 0x56737450   // 'VstP'
};

/** Bits of AEffect::flags. */
enum VstAEffectFlags : VstInt32
{
    effFlagsHasEditor          = 1 << 0,
    effFlagsCanReplacing       = 1 << 4,
    effFlagsProgramChunks      = 1 << 5,
    effFlagsIsSynth            = 1 << 8,
    effFlagsNoSoundInStop      = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

/** Opcodes of the plug-in's dispatcher. */
enum AEffectOpcodes : VstInt32
{
    effOpen                  = 0,
    effClose                 = 1,
    effSetProgram            = 2,
    effGetProgram            = 3,
    effSetProgramName        = 4,
    effGetProgramName        = 5,
    effGetParamLabel         = 6,
    effGetParamDisplay       = 7,
    effGetParamName          = 8,
    effSetSampleRate         = 10,
    effSetBlockSize          = 11,
    effMainsChanged          = 12,
    effEditGetRect           = 13,
    effEditOpen              = 14,
    effEditClose             = 15,
    effEditIdle              = 19,
    effIdentify              = 22,
    effGetChunk              = 23,
    effSetChunk              = 24
};

//==============================================================================
// Layout checks for the platform the binary facts describe (x86-64).
#if defined (__GNUC__) && defined (__x86_64__)
static_assert (sizeof (AEffect) == 192, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, dispatcher) == 8, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, flags) == 56, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, resvd1) == 64, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, initialDelay) == 80, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, object) == 96, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, uniqueID) == 112, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, processReplacing) == 120, "AEffect layout");
static_assert (__builtin_offsetof (AEffect, processDoubleReplacing) == 128, "AEffect layout");
#endif
