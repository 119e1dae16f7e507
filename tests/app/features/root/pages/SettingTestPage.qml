import QtQuick

TestPage { pageName: "setting" }
