#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Makes the stored values of a restored state tree's parameter children (matched by id,
    whatever their type) safe to become parameter values. A value that is not a finite
    number (a damaged project's "nan" or "inf") would reach the host and the audio thread
    as one: it is removed, and the parameter takes its default. One beyond single precision,
    a number text beyond even double precision ("1e400") included, becomes the largest of its
    sign, since the value-tree state converts it to a float; that state then brings it into
    the parameter's range.
*/
void makeParameterValuesUsable (juce::ValueTree& tree, const juce::StringArray& parameterIds);
