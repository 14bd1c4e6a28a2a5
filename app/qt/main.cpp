/*
 * Builds the toolkit arguments and QApplication with settings made before and after it exists,
 * then runs the program with the Qt front end.
 */
#include <QApplication>

#include "app/qt/front_end.h"
#include "app/qt/toolkit.h"
#include "desktop/program.h"

int main(int, char** argv) {
    sscplan::prepareToolkit();
    sscplan::ToolkitArguments arguments(argv[0]);
    QApplication application(arguments.argc(), arguments.argv());
    sscplan::configureApplication();
    sscplan::QtFrontEnd frontEnd;
    sscplan::Program program(frontEnd, sscplan::fixedEndpoints());
    return program.run();
}
