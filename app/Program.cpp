#include "app/Program.h"

#include "app/Placement.h"
#include "common/ErrorBox.h"

#include <QScreen>

Program::Program() : form1_(globals_), form2_(globals_)
{
    form1_.SetMapWindow(&form2_);
    // A pick on the map goes the way of a pick from a list. The box for
    // anything it throws comes up over the map, where the user clicked.
    QObject::connect(&form2_, &TForm2::picked, &form1_, [this](int32_t x, int32_t z, const QString& name) {
        Guarded(&form2_, [&] { form1_.PickEndpoint(x, z, name); });
    });
}

void Program::Show()
{
    // Before the first show the frame is not known yet; a position set now
    // is that of the frame's corner, which the window manager then keeps.
    if (const QScreen* screen = form1_.screen())
        form1_.move(CentredTopLeft(form1_.frameGeometry().size(), screen->availableGeometry()));
    form1_.show();
}
