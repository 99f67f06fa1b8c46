// Forced into every library below the windows. Qt Widgets and Qt Print Support
// are not on their include path; naming a header of those modules with its
// folder (<QtWidgets/QWidget>) would still find it, so their global headers
// are marked as already read here, and such a header stops the build at its
// first export macro.
#pragma once
#define QTWIDGETSGLOBAL_H
#define QTPRINTSUPPORTGLOBAL_H
