#pragma once
// The whole program as start-up builds it: the shared state, the main
// window, the hidden map window and what connects them. main() runs one,
// and so does every test that needs the program rather than one window, so
// the wiring they check is the wiring the user gets.
#include "app/TForm1.h"
#include "map/TForm2.h"
#include "places/Globals.h"

class Program {
public:
    // The main window first, whose creation reads the place files, then the
    // map window, which marks the airfields read. An error on the way is
    // shown in the error box at once and start-up goes on.
    Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Centres the main window on its screen and shows it.
    void Show();

    Globals& globals() { return globals_; }
    TForm1& form1() { return form1_; }
    TForm2& form2() { return form2_; }

private:
    Globals globals_;  // outlives both windows
    TForm1 form1_;
    TForm2 form2_;  // goes first, while the main window still stands
};
