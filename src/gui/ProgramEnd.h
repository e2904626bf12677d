#pragma once

namespace pensora::gui {

// Ending the program from inside a window: every running event loop stops (modal windows
// included), and the start-up does not go on to show the main window afterwards.
class ProgramEnd {
public:
    static void request();
    static bool requested();
    // For a fresh start within one process (the tests).
    static void reset();
};

}  // namespace pensora::gui
