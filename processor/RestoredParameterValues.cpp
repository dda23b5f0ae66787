/*
 * Walks a restored tree's children and, for each parameter child with a stored value, drops a
 * non-finite value unless it is an overflowed number text, and rewrites any value that
 * withinSinglePrecision changes.
 */
#include "processor/RestoredParameterValues.h"

#include "processor/HostParameters.h"

#include <cmath>

void makeParameterValuesUsable (juce::ValueTree& tree, const juce::StringArray& parameterIds)
{
    static const juce::Identifier idKey ("id"), valueKey ("value");

    for (auto child : tree)
    {
        if (! parameterIds.contains (child[idKey].toString()) || ! child.hasProperty (valueKey))
            continue;

        const auto& stored = child[valueKey];
        const auto value = static_cast<double> (stored);
        // A number text beyond even double precision ("1e400") reads as infinity, but is a number.
        const auto overflowedNumber = std::isinf (value) && startsWithNumber (stored.toString());

        // A stored "nan" is removed here, while "1e400" goes on to the next branch.
        if (! std::isfinite (value) && ! overflowedNumber)
            child.removeProperty (valueKey, nullptr);
        else if (withinSinglePrecision (value) != value)
            child.setProperty (valueKey, withinSinglePrecision (value), nullptr);
    }
}
