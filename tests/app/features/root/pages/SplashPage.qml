import QtQuick

TestPage { pageName: "splash" }
