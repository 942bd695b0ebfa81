"""The module submodule: module-data header records and the enums, with the
attribute NewData finally naming the record class."""

import pytest

from _extbridge import module


def test_new_data_attribute_is_the_record_class_and_push_data_the_member():
    assert module.NewData is module.ModuleDataUnitHeader
    assert module.ModuleDataType.NewData == module.ModuleDataType(0)
    assert int(module.ModuleDataType.NewData) == 0
    assert module.PushData is module.ModuleDataType.PushData
    assert int(module.PushData) == 1


@pytest.mark.parametrize(
    "enum, members",
    [
        (module.ModuleDataType, dict(NewData=0, PushData=1)),
        (module.ModuleConnectionType, dict(I2C=0, SPI=1, UART=2, DIO=3, AIO=4)),
    ],
)
def test_enum_members_and_values(enum, members):
    assert {name: int(value) for name, value in enum.__members__.items()} == members
    for name in members:
        if name != "NewData":
            assert getattr(module, name) is enum.__members__[name]


def test_header_data_is_a_view_whose_two_readings_share_the_bytes():
    header = module.ModuleDataHeader()
    union = module.ModuleDataUnion()
    push = module.ModulePushData()
    push.id, push.len = 7, 300
    union.pushData = push
    header.data = union
    assert (header.data.dataUnit.id, header.data.dataUnit.len) == (7, 300)
    unit = header.data.dataUnit
    unit.id = 9
    header.data.dataUnit = unit  # through the view, into the header
    assert header.data.pushData.id == 9


def test_union_members_read_as_copies():
    union = module.ModuleDataUnion()
    unit = union.dataUnit
    unit.len = 5
    assert union.dataUnit.len == 0


def test_header_fields_refuse_values_outside_their_type():
    header = module.ModuleDataHeader()
    header.type = module.ModuleDataType.PushData
    assert header.type == module.PushData
    with pytest.raises(TypeError):
        header.type = 1
    unit = module.ModuleDataUnitHeader()
    for bad in (65536, -1):
        with pytest.raises(TypeError):
            unit.id = bad
    unit.len = 65535
    assert unit.len == 65535
