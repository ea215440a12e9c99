import QtQuick
import Varnoke

// The System info page: its head, then the parts and the chosen part's details.
Item {
    id: page
    objectName: "SystemInfoPage"
    SystemInfoHeader {
        id: header
        width: page.width
    }
    PartsPage {
        y: header.height
        width: page.width
        height: Math.max(page.height - y, 0)
    }
}
