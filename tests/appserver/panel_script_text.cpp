// Prints the web panel's script, for the test that runs it against a stand-in page.
#include <iostream>

#include "appserver/panel_feed.h"

int main() {
    std::cout << sscplan::appserver::panelScript();
    return 0;
}
