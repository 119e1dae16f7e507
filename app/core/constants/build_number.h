#pragma once

#include <QtCore/QString>

// The application's build number: the room entry sends it as "version", the settings page shows
// it after "Build ".
QString appBuildNumber();
