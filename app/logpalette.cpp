/*
 * Builds one fixed palette: black text on a pale green base in the active and inactive groups, and
 * grey text on a white base when disabled. Window, button and light roles are white, with set
 * greys for the edge roles and a pale yellow tooltip. Each role the function names is set in every
 * colour group, so a widget using it shows the same colours under any desktop theme.
 */
#include "app/logpalette.h"

#include <QColor>

QPalette logPalette()
{
    QPalette p;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor grey127(127, 127, 127);
    const QColor grey170(170, 170, 170);
    const QColor tooltip(255, 255, 220);
    const auto all = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    // Roles whose disabled colour differs loop over only these two groups, then set Disabled on
    // their own.
    const auto enabled = {QPalette::Active, QPalette::Inactive};

    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        for (auto group : enabled)
            p.setColor(group, role, black);
        p.setColor(QPalette::Disabled, role, grey127);
    }
    for (auto group : enabled)
        p.setColor(group, QPalette::Base, QColor(185, 206, 189));
    p.setColor(QPalette::Disabled, QPalette::Base, white);
    // Accent is a role only from Qt 6.6, so it joins the white list only when the build is against
    // 6.6 or later.
    for (auto role : {
             QPalette::Window, QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::BrightText,
                 QPalette::AlternateBase
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
                 ,
                 QPalette::Accent
#endif
         }) {
        for (auto group : all)
            p.setColor(group, role, white);
    }
    for (auto group : all) {
        p.setColor(group, QPalette::Dark, grey127);
        p.setColor(group, QPalette::Mid, grey170);
        p.setColor(group, QPalette::Shadow, black);
        p.setColor(group, QPalette::ToolTipBase, tooltip);
        p.setColor(group, QPalette::ToolTipText, black);
    }
    for (auto group : enabled)
        p.setColor(group, QPalette::PlaceholderText, QColor(0, 0, 0, 127));
    // Alpha 127 of 255 makes the placeholder about half transparent over the base, dimmer than
    // real text.
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, QColor(127, 127, 127, 127));
    return p;
}
