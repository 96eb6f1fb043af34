'''A systemd manager for the tests: python-dbusmock's systemd template, extended with what
ferrovane's systemd backend asks of a manager.

Parameters (JSON, given with -p):
  units:   list of {"name": "vxserver64.service", "active": "active",
                    "exec": ["/srv/tarvolt18/server/vxserver64", "-d"],
                    "stop_error": "org.freedesktop.systemd1.JobFailed"}   (exec, stop_error optional)
  journal: a file that receives one line per stop or start request: "StopUnit NAME",
           "StartUnit NAME", or "StopUnit NAME refused" when the request fails.

LoadUnit answers for any name, as systemd does: a unit that is not in the list has the
LoadState "not-found". Stop and start move ActiveState at once (the jobs finish at once).
'''

import dbus

from dbusmock import mockobject
from dbusmock.templates import systemd
from dbusmock.templates.systemd import *  # noqa: F401,F403 the template's methods, extended below

SERVICE_IFACE = systemd.BUS_PREFIX + '.Service'


def _exec_start(argv):
    entries = []
    if argv:
        entries.append(dbus.Struct((dbus.String(argv[0]), dbus.Array(argv, signature='s'), dbus.Boolean(False),
                                    dbus.UInt64(0), dbus.UInt64(0), dbus.UInt64(0), dbus.UInt64(0),
                                    dbus.UInt32(0), dbus.Int32(0), dbus.Int32(0)),
                                   signature='sasbttttuii'))
    return dbus.Array(entries, signature='(sasbttttuii)')


def _add_unit(mock, name, load_state, active_state, argv):
    path = f'{systemd.PATH_PREFIX}/unit/{systemd.escape_unit_name(name)}'
    mock.units[name] = path
    mock.AddObject(path, systemd.UNIT_IFACE,
                   {'Id': name, 'Names': [name], 'LoadState': load_state, 'ActiveState': active_state}, [])
    mockobject.objects[path].AddProperties(SERVICE_IFACE, {'ExecStart': _exec_start(argv)})
    return path


def _journal(mock, line):
    if mock.journal:
        with open(mock.journal, 'a', encoding='utf-8') as f:
            f.write(line + '\n')


def load(mock, parameters):
    systemd.load(mock, parameters)
    mock.journal = str(parameters.get('journal', ''))
    mock.stop_errors = {}
    for unit in parameters.get('units', []):
        name = str(unit['name'])
        _add_unit(mock, name, 'loaded', str(unit.get('active', 'active')), [str(a) for a in unit.get('exec', [])])
        if 'stop_error' in unit:
            mock.stop_errors[name] = str(unit['stop_error'])


@dbus.service.method(systemd.MAIN_IFACE, in_signature='s', out_signature='o')
def LoadUnit(self, name):
    name = str(name)
    if name not in self.units:
        _add_unit(self, name, 'not-found', 'inactive', [])
    return self.units[name]


def _change(mock, method, name, active_state):
    name = str(name)
    path = mock.units.get(name)
    if path is None or mockobject.objects[path].Get(systemd.UNIT_IFACE, 'LoadState') != 'loaded':
        _journal(mock, f'{method} {name} refused')
        raise dbus.exceptions.DBusException(f'Unit {name} not loaded.', name='org.freedesktop.systemd1.NoSuchUnit')
    error = mock.stop_errors.get(name) if method == 'StopUnit' else None
    if error:
        _journal(mock, f'{method} {name} refused')
        raise dbus.exceptions.DBusException(f'{method} {name}: refused', name=error)
    _journal(mock, f'{method} {name}')
    mockobject.objects[path].UpdateProperties(systemd.UNIT_IFACE, {'ActiveState': active_state})
    job = mock.next_job_id
    mock.next_job_id += 1
    return f'{systemd.PATH_PREFIX}/job/{job}'


@dbus.service.method(systemd.MAIN_IFACE, in_signature='ss', out_signature='o')
def StopUnit(self, name, _mode):
    return _change(self, 'StopUnit', name, 'inactive')


@dbus.service.method(systemd.MAIN_IFACE, in_signature='ss', out_signature='o')
def StartUnit(self, name, _mode):
    return _change(self, 'StartUnit', name, 'active')

