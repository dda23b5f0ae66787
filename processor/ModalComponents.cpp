#include "processor/ModalComponents.h"

#include <juce_gui_basics/juce_gui_basics.h>

int countModalComponents()
{
    // Without a manager, nothing was ever shown modally.
    const auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getNumModalComponents() : 0;
}
