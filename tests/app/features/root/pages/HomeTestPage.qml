import QtQuick

TestPage { pageName: "home" }
