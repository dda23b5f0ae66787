#pragma once

/** Makes every file dialog of this process choose, at once and without a window, a file that
    does not exist.

    JUCE's file chooser on Linux runs the desktop's dialog program, zenity, found on the PATH,
    and takes the path that it prints. A zenity of the test's own, in a temporary folder put
    first on the PATH, prints the path of a file in that folder that is never made. JUCE looks
    for the program once in the life of a process, so the folder stays to the end of the
    program.
*/
void makeFileDialogsChooseAMissingFile();
