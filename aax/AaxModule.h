#pragma once
// What the AAX module's entry points need of the product.

#include "platform/aax/AAXDescription.h"

// The plug-in's describe entry: everything the host learns of the plug-in's AAX identity. Defined
// by the product; ACFRegisterPlugin runs it through the registration routine.
AAX_Result DescribeAaxEffect(AAX_ICollection& collection);
