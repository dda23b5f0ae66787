#pragma once

#include "ProcessorTestSupport.h"

/** Random replacement as a test sets it: "Phonem Zufall" and two class sliders, in percent. */
struct ReplacementSetting
{
    const char* what;
    float overall, vocal, frikative;

    void applyTo (VekAudioProcessor& processor) const
    {
        setPlainValue (processor, "vek_phonem_randomization_", overall);
        setPlainValue (processor, "vocalRandomSlider", vocal);
        setPlainValue (processor, "frikativeRandomSlider", frikative);
    }
};

/** None, some, nearly every note, and by class only. */
inline constexpr ReplacementSetting replacementSettings[] = {
    { "no replacement", 0.0f,   0.0f,   0.0f },
    { "30 %",           30.0f,  0.0f,   0.0f },
    { "100 %",          100.0f, 0.0f,   0.0f },
    { "class sliders",  0.0f,   100.0f, 60.0f },
};
