import QtQuick

TestPage { pageName: "agreement" }
