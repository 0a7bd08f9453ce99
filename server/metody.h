#pragma once
// The bodies of the interface methods are functions of namespace
// dravolen::service::metody taking the data module first and then the
// method's own parameters. Every method of the table has one: the object's
// vtable entry of a method without a body does not compile.
#include "service/interface/ksiegowanie_interfejs.h"

// The bodies, by subsystem.
#include "service/metody_serwisowe.h"
#include "sales/metody_sprzedazy.h"
#include "sales/korekty_vat.h"
#include "sales/pakiety_faktur.h"
#include "service/log_dokumentow.h"
#include "documents/metody_dokumentow.h"
#include "registers/metody_rejestrow.h"
