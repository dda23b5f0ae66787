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

        const auto value = static_cast<double> (child[valueKey]);

        if (! std::isfinite (value))
            child.removeProperty (valueKey, nullptr);
        else if (withinSinglePrecision (value) != value)
            child.setProperty (valueKey, withinSinglePrecision (value), nullptr);
    }
}
