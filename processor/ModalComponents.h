#pragma once

/** How many modal components JUCE has up in this module (alerts, dialogs and the like), all
    instances' together. Asked on JUCE's message thread. Kept apart from the entry point,
    which sees nothing of JUCE but its entry function.
*/
int countModalComponents();
